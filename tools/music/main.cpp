// Writes a production's music as an MP3 file: Lattice's, or the showcase's.
#include <cstdio>
#include <cstring>

#include "tools/music/Synth.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "lattice") != 0 && std::strcmp(argv[2], "showcase") != 0)) {
    std::fprintf(stderr, "usage: %s OUTPUT.mp3 lattice|showcase\n", argv[0]);
    return 2;
  }
  const music::Arrangement& arrangement = std::strcmp(argv[2], "lattice") == 0 ? music::kLattice : music::kShowcase;
  if (!music::EncodeMp3(music::Render(arrangement), argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
