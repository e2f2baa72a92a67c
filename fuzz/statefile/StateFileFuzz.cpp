// The state file loader on arbitrary text: every input is applied or refused
// with StateFile::Error; anything else (a crash, another exception, a
// sanitizer report) is a fault. One store takes every input in turn, as the
// host's store takes every reload.

#include <cstddef>
#include <cstdint>
#include <string>

#include "statefile/StateFileLoader.h"
#include "zorbel/EntityManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Zel::Ptr<Zorbel::EntityManager> store(new Zorbel::EntityManager());
  static StateFile::Loader loader(store);
  try {
    loader.applyText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
  } catch (const StateFile::Error&) {
  }
  return 0;
}
