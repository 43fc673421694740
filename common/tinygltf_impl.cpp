// tinygltf's implementation, built once, as gltf_model.h
// configures it.
#define TINYGLTF_IMPLEMENTATION
// Its file writers are built whatever the options, and need <fstream>.
#include <fstream>

#include "gltf_model.h"
