#include <cstdio>

#include "engine/Engine.h"

int main() {
    std::puts("quokka: the game is being built");
    return 0;
}
