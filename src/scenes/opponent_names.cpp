// The pool of versus opponent names: one text, cut at the commas. The empty
// pieces (two commas in a row) make the search invent a name now and then.
#include "scenes/opponent_names.h"

#include "content/pack.h"

namespace scenes {

// The names live in the content pack (its search/names list, no spaces around the commas).
std::string OpponentNamesText() { return content::BuiltInPack()->OpponentNamesText(); }

}  // namespace scenes
