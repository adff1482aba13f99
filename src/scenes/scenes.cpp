#include "scenes/scenes.h"

#include "platform/ui.h"
#include "platform/world.h"

namespace scenes {

void Register(pf::World& world, Flags flags) {
  world.AddScene({"Main", [](pf::World& w) {
                    pf::Object& canvas = w.CreateObject("Canvas");
                    canvas.AddComponent<pf::UIRect>().size = {pf::kCanvasWidth, pf::kCanvasHeight};
                    pf::Object& main = w.CreateObject("main", &canvas);
                    main.AddComponent<pf::UIRect>();
                    main.AddComponent<pf::Button>();
                  }});
  world.AddScene({"Multiplayer", [](pf::World& w) { w.CreateObject("Canvas"); }});
  (void)flags;
}

}  // namespace scenes
