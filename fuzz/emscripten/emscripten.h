// Stands in for emscripten's header when web_store.cpp is fuzzed natively:
// each EM_JS function becomes a C declaration the fuzz target defines.
#pragma once
#define EM_JS(ret, name, params, ...) extern "C" ret name params
