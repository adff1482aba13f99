// The trigger relay under a fighter: it knows its owner and its volume, and a
// contact with the volume changes nothing in the fight.
#include <gtest/gtest.h>

#include "fighters/action_trigger.h"
#include "fighters/ai.h"
#include "fighters/player.h"
#include "platform/physics.h"
#include "platform/world.h"
#include "support/game_harness.h"

using Korvane::ActionTrigger;
using Korvane::Character;

namespace {

// A fighter with no set-up of its own, enough to be found as an owner.
class StandIn : public Character {
  PF_COMPONENT(StandIn)
 public:
  void OnFirstFrame() override {}
};

}  // namespace

TEST(ActionTrigger, TakesTheNearestFighterAboveItAndItsOwnVolume) {
  pf::World w;
  w.AddScene({"Empty", [](pf::World&) {}});
  w.LoadSceneNow(0);
  pf::Object& outer = w.CreateObject("Outer");
  auto& outerFighter = outer.AddComponent<StandIn>();
  pf::Object& inner = w.CreateObject("Inner", &outer);
  auto& innerFighter = inner.AddComponent<StandIn>();
  pf::Object& arm = w.CreateObject("Arm", &inner);
  pf::Object& zone = w.CreateObject("Zone", &arm);
  auto& volume = zone.AddComponent<pf::BoxCollider>();
  volume.isTrigger = true;
  auto& relay = zone.AddComponent<ActionTrigger>();
  auto& onOuter = outer.AddComponent<ActionTrigger>();
  w.Frame(1.0 / 60);
  w.Frame(1.0 / 60);
  EXPECT_EQ(relay.character.Get(), &innerFighter);
  EXPECT_EQ(relay.col.Get(), &volume);
  EXPECT_EQ(onOuter.character.Get(), &outerFighter) << "the object's own fighter comes first";
  EXPECT_FALSE(onOuter.col) << "no collider on that object";
}

TEST(ActionTrigger, ContactWithTheVolumeDoesNotHurt) {
  gametest::Game g("Main", gametest::Returning);
  g.Run(0.5);
  auto relays = g.world.FindObjectsOfType<ActionTrigger>();
  ASSERT_EQ(relays.size(), 2u) << "one under each fighter";
  for (ActionTrigger* relay : relays) {
    ASSERT_TRUE(relay->character && relay->col);
    Character& owner = *relay->character;
    float health = owner.currentHealth;
    // A loose body dropped straight through the volume.
    pf::Object& stone = g.world.CreateObject("Stone");
    stone.transform().SetPosition(relay->col->bounds().center + pf::Vec3{0, 0.5f, 0});
    stone.AddComponent<pf::BoxCollider>().size = {0.3f, 0.3f, 0.3f};
    stone.AddComponent<pf::Rigidbody>();
    g.Run(0.5);
    EXPECT_EQ(owner.currentHealth, health);
    EXPECT_FALSE(owner.IsDeath);
    g.world.Destroy(stone);
  }
}
