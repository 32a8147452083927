// Renders one scene without the rest of the program:
//   wf_snapshot_tool --sandbox DIR --snapshot SCENE OUT.png [WxH]
#include "app/desktop/snapshot_mode.h"

int main(int argc, char **argv) { return runSnapshot(argc, argv); }
