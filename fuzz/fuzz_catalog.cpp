// Fuzzes the catalogue reader: any bytes as a .mo file, then what the game asks of a catalogue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::optional<pf::Catalog> cat = pf::Catalog::FromMo(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!cat) return 0;
  for (uint64_t n : {0ull, 1ull, 2ull, 5ull, 11ull, 101ull, 1000000ull, ~0ull}) cat->PluralIndex(n);
  (void)pf::Say(&*cat, pf::Tr("SPEND %d\nOF YOUR %d?", {"1", "2"}));
  (void)pf::Say(&*cat, pf::TrC("language name", "English"));
  (void)pf::Say(&*cat, pf::TrN("%d attack", "%d attacks", 3, {"3"}));
  (void)cat->Header("Plural-Forms");
  return 0;
}
