#pragma once
// The library's init entry point.
//
// Loading the library already makes its load-time definitions (the model
// types by name, the schema of factories and model functions, the exported
// text constant and the ACL log message definitions, in that order). A host
// may call zelInitVantor as well, at any time and as often as it likes: each
// definition is made only once.

extern "C" void zelInitVantor();
