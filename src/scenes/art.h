// Procedural art of the arena: character bodies and their poses, icons, skies,
// arena textures and geometry, effects and synthesized sounds. The scenes are
// built from these; the front-ends draw and play what they make.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace pf {
class World;
}
namespace content {
struct FighterDef;
struct Pack;
struct Rgb;
}

namespace art {

// A character of the roster: its place in the pack's list of characters. The stored selection,
// the price list, the bodies on a fighter and every table per character count this way; a
// number past the roster wraps round to a character of it.
enum class Fighter : int {};
constexpr int Number(Fighter f) { return static_cast<int>(f); }

// The world's roster (its pack's characters): one row, how many, and their body names in order.
const content::FighterDef& Row(const pf::World& world, Fighter who);
int RosterSize(const pf::World& world);
std::vector<std::string> BodyNames(const pf::World& world);
// The character whose skin is palest: its body stands in for the skeletons of the audience.
Fighter Palest(const content::Pack& pack);

// Bone object names shared by every body and its ragdoll. Parents come before children.
struct BoneDef {
  const char* name;
  const char* parent;  // nullptr for the root bone
};
const std::vector<BoneDef>& Bones();

// The body of a character under `parent`: an object named after the character holding the
// bone hierarchy, each bone drawn by MeshRenderers. A body only ever seen from afar (the
// audience) is built from coarser shapes.
enum class Detail { Near, Far };
pf::Object& BuildBody(pf::World& world, pf::Object& parent, Fighter who, Detail detail = Detail::Near);
pf::Object& BuildBody(pf::World& world, pf::Object& parent, const content::FighterDef& row, Detail detail = Detail::Near);
// Makes the built-in roster's meshes of `detail` now rather than in the first BuildBody (they are
// made once per process): a start-up cut into short steps does it ahead of the scene's build.
void PrepareBodies(Detail detail);
std::shared_ptr<pf::Avatar> MakeAvatar(const pf::World& world, Fighter who);
// The portrait icon of a character; its name contains the body's name ("Icon_Golem").
std::shared_ptr<pf::Sprite> Icon(const pf::World& world, Fighter who);
// The character's signature colour (outfit, portrait backdrop).
pf::Color CharacterTint(const content::FighterDef& row);
pf::Color Colour(content::Rgb c);

// Named UI pictures the front-ends draw crisply at any size: "Fist", "Shield",
// "Coin", "Video", "Lock", "SoundOn", "SoundOff", "Gear", "Heart", "Bolt",
// "Star", "Play", "Trophy", "Close", "People", "Home", "Restart", "Back",
// "Versus", the upgrade panel's tiles "UpgradeHealth", "UpgradePower", "UpgradeMagicPunch" and
// "UpgradeShield", and the timing meter's "Dial" (a half dial, its centre a little
// below the middle of the square) with its "Needle" (pointing up from that
// same centre, so a needle image laid over the dial turns about its own centre).
std::shared_ptr<pf::Sprite> UiIcon(std::string_view name);

// What a clip shows; Pose fills its bone tracks to fit its length, and the body roots of
// `bodies` (the body root carries the lunges and falls; only the worn body answers to its own).
enum class ClipKind { Idle, Intro, AttackGood, AttackWeak, PowerPunch, Hit, HitHeavy, Death, Victory, Walk };
void Pose(pf::AnimationClip& clip, ClipKind kind, int variant, const std::vector<std::string>& bodies);

std::vector<std::shared_ptr<pf::SkyMaterial>> Skies();         // at least three
std::vector<std::shared_ptr<pf::Texture>> ArenaTextures();     // at least three

// The stands' crowd and the shared shapes, made once a process: made ahead by a start-up cut
// into short steps, so that the scene's first build finds them made.
void PrepareScenery();
std::shared_ptr<pf::Mesh> BoxMesh();     // unit cube centred on the origin
std::shared_ptr<pf::Mesh> SphereMesh();  // unit-diameter sphere
std::shared_ptr<pf::Mesh> CylinderMesh();
std::shared_ptr<pf::Material> FlatMaterial(std::string name, pf::Color color);

// The ring, its ropes and posts, the walls and the stands, under `root`.
// `floor` is the arena material whose main texture the director picks.
void BuildArena(pf::World& world, pf::Object& root, std::shared_ptr<pf::Material> floor);

// A small visual object with a mesh (for projectiles, the shield, effects).
pf::Object& Prop(pf::World& world, pf::Object* parent, std::string name, std::shared_ptr<pf::Mesh> mesh,
                 pf::Color color, pf::Vec3 scale);

// Synthesized sounds, made once per process and shared: "Bell", "Punch1".."Punch4",
// "Hit1".."Hit4", "CrowdWin", "CrowdLose", "Fall", "Ambience", and around the fight "Click",
// "Coins", "Reward", "LevelUp", "Tick", "TickLast", "MagicLaunch", "RosterBuy",
// "RosterSelect", and the loops "MenuMusic" and "MatchMusic".
std::shared_ptr<pf::AudioClip> Sound(std::string_view name);
// The same for several at once, those not made yet side by side on the machine's cores.
std::vector<std::shared_ptr<pf::AudioClip>> Sounds(const std::vector<std::string_view>& names);
// The names above, for a start-up that makes the sounds ahead of the scene's build, one a step.
const std::vector<std::string_view>& SoundNames();

// One sound made a slice at a time, for a start-up that hands the page back every few
// milliseconds: the longest sounds take far more than one such step to make. A slice is at
// most a few thousand samples of one pass (a note of a loop, a voice of a crowd), well under a
// millisecond here; the samples are the same as Sound(name) makes in one go.
//
//   art::SoundMaking making("MenuMusic");
//   while (!making.Make(timeUp)) { /* hand the page back, come again */ }
class SoundMaking {
 public:
  // Where the finished clip goes: into the cache Sound() reads (a sound found there is done at
  // once), or kept by this making alone and made anew (for comparing two ways of making it).
  enum class Keep { Shared, Apart };
  explicit SoundMaking(std::string_view name, Keep keep = Keep::Shared);
  SoundMaking(SoundMaking&&) noexcept;
  SoundMaking& operator=(SoundMaking&&) noexcept;
  ~SoundMaking();

  // Makes slices until `timeUp()`, asked after each one, says stop, or the sound is done; at
  // least one a call, so a caller whose time is already up still gets on. True once it is done.
  bool Make(const std::function<bool()>& timeUp);
  bool Done() const;
  // The finished clip (with Keep::Shared the one Sound(name) returns); null until done.
  std::shared_ptr<pf::AudioClip> Clip() const;
  // Slices made so far; none for a sound that was made already.
  int SlicesMade() const;

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace art
