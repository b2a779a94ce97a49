#include "app/Player.h"

int main() { return RunPlayer(); }
