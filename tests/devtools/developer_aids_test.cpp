// The developer aids: body stepping on the left arrow, the blend-shape listing
// in the log, keyboard-driven animation parameters, and the ragdoll throw of
// the developer mode seen from outside, in the real executable's trace.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "devtools/developer_aids.h"
#include "fighters/character.h"
#include "platform/render.h"
#include "platform/world.h"

namespace {

constexpr double kStep = 1.0 / 60;

// A fighter whose first-frame set-up is emptied, so the bodies and avatars a test puts in its
// lists are the ones the aids find.
class StandIn : public Korvane::Character {
  PF_COMPONENT(StandIn)
 public:
  void OnFirstFrame() override {}
};

// An empty scene whose frames can carry key presses and releases.
struct Bench : ::testing::Test {
  pf::World w;
  // A copy of each trace record since SetUp. It is never cleared, so counts taken from it are
  // totals for the whole test.
  std::vector<pf::Trace::Fields> events;
  std::function<void(pf::Input&)> keys;

  // The observer is attached after the scene has loaded, so the load leaves nothing in events. The
  // input phase runs a pending key callback once and then clears it; otherwise one press would
  // repeat in each later frame.
  void SetUp() override {
    w.AddScene({"Empty", [](pf::World&) {}});
    w.LoadSceneNow(0);
    w.trace().SetObserver([this](const pf::Trace::Fields& e) { events.push_back(e); });
    w.SetInputPhase([this](pf::World& world) {
      if (keys) keys(world.input());
      keys = nullptr;
    });
  }
  // Hands the callback to the input phase and runs one frame. With no callback, keys already down
  // stay down.
  void Frame(std::function<void(pf::Input&)> k = nullptr) {
    keys = std::move(k);
    w.Frame(kStep);
  }
  // Takes two frames, one for the press and one for the release, so the same key can be pressed
  // afresh next time.
  void Press(pf::Key k) {
    Frame([k](pf::Input& in) { in.Press(k); });
    Frame([k](pf::Input& in) { in.Release(k); });
  }
};

}  // namespace

TEST_F(Bench, LeftArrowStepsThroughTheBodiesWithTheirAvatars) {
  pf::Object& o = w.CreateObject("Fighter");
  auto& fighter = o.AddComponent<StandIn>();
  auto& animator = o.AddComponent<pf::Animator>();
  for (int i = 0; i < 3; ++i) {
    fighter.levelBodies.push_back(pf::Ref<pf::Object>(w.CreateObject("Body" + std::to_string(i), &o)));
    auto avatar = std::make_shared<pf::Avatar>();
    avatar->name = "Avatar" + std::to_string(i);
    fighter.levelAvatars.push_back(avatar);
  }
  // Added once the fighter's lists are full, because the aid has its own Bodies list, expected to
  // hold all three after its first frame.
  auto& check = o.AddComponent<AICheck>();
  check.no = 4;  // beyond the list: wraps to 4 mod 3 on the first press
  Frame();
  ASSERT_EQ(check.Bodies.size(), 3u);
  Frame([](pf::Input& in) { in.Press(pf::Key::Right); });
  EXPECT_EQ(check.no, 4) << "other keys do nothing";

  // The number is wrapped before use and raised after it. From 4 the first press shows 4 mod 3 = 1
  // and leaves 2; the next shows 2 and leaves 3; then 3 mod 3 = 0 leaves 1, and the round repeats.
  const int expected[] = {1, 2, 0, 1, 2, 0};
  for (int shown : expected) {
    Press(pf::Key::Left);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fighter.levelBodies[static_cast<size_t>(i)]->activeSelf(), i == shown);
    EXPECT_EQ(animator.avatar(), fighter.levelAvatars[static_cast<size_t>(shown)]);
    EXPECT_EQ(check.no, shown + 1);
  }
}

// With an empty list there is nothing to take the number modulo of, so the press must leave it at
// 0 and not divide by zero. There is no Animator here either.
TEST_F(Bench, LeftArrowOnAFighterWithoutBodiesDoesNothing) {
  pf::Object& o = w.CreateObject("Fighter");
  o.AddComponent<StandIn>();
  auto& check = o.AddComponent<AICheck>();
  Frame();
  Press(pf::Key::Left);
  EXPECT_EQ(check.no, 0);
}

TEST_F(Bench, BlendShapeNamesOfEverySkinnedMeshGoToTheLog) {
  auto mesh = [](std::vector<const char*> shapes) {
    auto m = std::make_shared<pf::Mesh>();
    for (const char* s : shapes) m->blendShapes.push_back({s, {}});
    return m;
  };
  pf::Object& model = w.CreateObject("Golem");
  model.AddComponent<::Test>();  // inside a test body, plain Test names the test framework's class
  pf::Object& face = w.CreateObject("Face", &model);
  face.AddComponent<pf::SkinnedMeshRenderer>().sharedMesh = mesh({"Smile", "Blink"});
  pf::Object& armour = w.CreateObject("Armour", &model);
  w.CreateObject("Helmet", &armour).AddComponent<pf::SkinnedMeshRenderer>().sharedMesh = mesh({});
  w.CreateObject("Jaw", &model).AddComponent<pf::SkinnedMeshRenderer>().sharedMesh = mesh({"Open"});
  // Switched off before its renderer is added; its shape must not turn up in the listing.
  w.CreateObject("Spare", &model).SetActive(false);
  w.FindByName("Spare", true)->AddComponent<pf::SkinnedMeshRenderer>().sharedMesh = mesh({"Hidden"});
  Frame();
  std::vector<std::string> warnings;
  for (auto& e : events)
    if (e["kind"] == "log" && e["level"] == "warning") warnings.push_back(e["message"]);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "hello");
  // The listing is one message in hierarchy order. Helmet, a level deeper and without shapes,
  // still gets its name line, while the inactive Spare is left out.
  EXPECT_EQ(warnings[1], "Face\n    Smile\n    Blink\nHelmet\nJaw\n    Open\n");
}

TEST_F(Bench, KeyMappingsHoldBooleansAndFireTriggersOnRelease) {
  pf::Object& o = w.CreateObject("Golem");
  auto& animator = o.AddComponent<pf::Animator>();
  auto& input = o.AddComponent<InputManager>();
  // B appears twice, once as a boolean and once as a trigger, so one press and release exercises
  // both kinds of mapping.
  input.KeyMapping = {{pf::Key::B, "Block", EventType::Boolean},
                      {pf::Key::P, "Punch", EventType::Trigger},
                      {pf::Key::B, "Guard", EventType::Trigger}};
  Frame();
  ASSERT_EQ(input.GolemAnimator.Get(), &animator);
  auto triggers = [&](const char* name) {
    // Counts over the whole test so far, so a total that stays at 1 after a further frame shows
    // that the trigger didn't fire again.
    int n = 0;
    for (auto& e : events) n += e["kind"] == "anim" && e["type"] == "trigger" && e["param"] == name;
    return n;
  };

  Frame([](pf::Input& in) { in.Press(pf::Key::B); });
  EXPECT_TRUE(animator.GetBool(pf::Animator::StringToHash("Block")));
  EXPECT_EQ(triggers("Guard"), 0) << "a trigger waits for the release";
  Frame();
  EXPECT_TRUE(animator.GetBool(pf::Animator::StringToHash("Block"))) << "held";
  Frame([](pf::Input& in) { in.Release(pf::Key::B); });
  EXPECT_FALSE(animator.GetBool(pf::Animator::StringToHash("Block")));
  EXPECT_EQ(triggers("Guard"), 1) << "mappings are examined in order; one key may drive several";

  Frame([](pf::Input& in) { in.Press(pf::Key::P); });
  EXPECT_EQ(triggers("Punch"), 0);
  Frame([](pf::Input& in) { in.Release(pf::Key::P); });
  EXPECT_EQ(triggers("Punch"), 1);
  Frame();
  EXPECT_EQ(triggers("Punch"), 1);
}

namespace {

// A file that can't be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the game's executable with no standard input; returns its exit status and standard output.
int RunGame(std::vector<std::string> args, std::string& out) {
  std::string outPath = (std::filesystem::temp_directory_path() / ("dialbrawl-dev-" + std::to_string(::getpid()))).string();
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(fd, 1);
    // execv wants pointers to mutable characters, so the path is copied into a string; args is
    // taken by value for the same reason.
    std::string exe = DIALBRAWL_EXE;
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  // -1 stands for a failed fork or wait, or a game ended by a signal. An executable that couldn't
  // be started shows as 127, from the child's _exit.
  int rc = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after waitpid, when the game has finished writing.
  out = ReadAll(outPath);
  std::remove(outPath.c_str());
  return rc;
}

}  // namespace

namespace {
// Times in the trace; -1 means the event didn't occur.
struct Thrown {
  double swappedAt = -1, deathAt = -1;
  std::string victim;
};
// Scans the trace line by line. swappedAt follows the last time AIRagdoll was switched on, while
// deathAt and victim keep the first Death only.
Thrown Read(const std::string& trace) {
  Thrown t;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // The last argument turns exceptions off, so a line that isn't JSON is passed over instead of
    // ending the test.
    auto e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    if (e["kind"] == "active" && e["object"] == "AIRagdoll" && e["value"] == true) t.swappedAt = e["t"];
    if (t.deathAt < 0 && e["kind"] == "anim" && e["param"] == "Death") {
      t.deathAt = e["t"];
      t.victim = e["object"];
    }
  }
  return t;
}
}  // namespace

TEST(DeveloperMode, KeyRThrowsTheOpponentsRagdollIntoTheCrowd) {
  std::string script =
      (std::filesystem::temp_directory_path() / ("dialbrawl-dev-" + std::to_string(::getpid()) + ".txt")).string();
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before either game starts.
  std::ofstream(script) << "# throw the opponent into the stands\n1.0 key down R\n1.1 key up R\n";
  std::string dev, shipped;
  int devRc = RunGame({"--headless", "--dev", "--seconds", "5", "--script", script, "--trace", "-"}, dev);
  // The same script without --dev, so any difference between the two traces comes from that flag.
  int shippedRc = RunGame({"--headless", "--seconds", "5", "--script", script, "--trace", "-"}, shipped);
  std::remove(script.c_str());
  ASSERT_EQ(devRc, 0);
  ASSERT_EQ(shippedRc, 0);

  Thrown t = Read(dev);
  EXPECT_GE(t.swappedAt, 1.0);
  ASSERT_GT(t.deathAt, t.swappedAt) << "no crowd member fell";
  // rfind from position 0 can match only at the start, which makes this a prefix test: CrowdMember
  // with any suffix passes.
  EXPECT_EQ(t.victim.rfind("CrowdMember", 0), 0u) << t.victim;

  Thrown none = Read(shipped);
  EXPECT_LT(none.swappedAt, 0) << "without the developer flag the key does nothing";
  EXPECT_LT(none.deathAt, 0);
}
