// Experience: the slow progression beside the stage: points from every match,
// a level that rises at doubling thresholds, a bar and a label that show them.
#pragma once

#include "platform/scene.h"
#include "platform/ui.h"

class Experience : public pf::Component {
  PF_COMPONENT(Experience)
 public:
  pf::Ref<pf::Object> ExperienceBar;  // carries the filled Image
  pf::Ref<pf::Object> levelText;      // carries the Text
  static pf::Ref<Experience> Instance;

  void OnFirstFrame() override;
  void OnFrame() override;

  // Works from the store alone, so a match in a scene without a bar still counts.
  static void GainExp(pf::World& world, int e);

 private:
  static void LvlUp(pf::World& world);
};
