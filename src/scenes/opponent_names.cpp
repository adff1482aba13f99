// The pool of versus opponent names: one text, cut at the commas. The empty
// pieces (two commas in a row) make the search invent a name now and then.
#include "scenes/opponent_names.h"

namespace scenes {

const char* OpponentNamesText() {
  // No spaces around the commas: every piece is used exactly as written.
  return "IronJaw,KnuckleKing,Slugger77,MadMitts,BoneCrusher,QuickFist,RingRat,Haymaker,"
         "LeftHook,TitanTom,Brick,SteelNerve,Rumble,CaptainKO,GritGrin,NightOwl,"
         "RedGlove,Thunderclap,SilentBell,MauMau,,Uppercut_Ulla,DizzyDan,Grizzle,"
         "CobraKid,Wrecker,Skullbasher,JabJab,Mojo,PunchyPete,Cinder,Granite,"
         "Bulwark,Vex,Ragnar,SnapJack,Taurus,Kestrel,,FrostByte,"
         "Hammerhand,Scrapper,MightyMo,Nova,Ironside,Bruiser99,Lockjaw,Pyro,"
         "Saber,Tundra,Quake,,Bandit,Rook,Blitz,Onyx,"
         "Gravel,Marauder,DuskDancer,KidKnockout,Havoc,Stomper,Tempest,Razorback,"
         ",Zephyr,BigBertha,Clobber,Warden";
}

}  // namespace scenes
