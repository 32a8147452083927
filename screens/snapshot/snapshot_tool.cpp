// Renders one scene without the rest of the program:
//   wf_snapshot_tool --sandbox DIR --snapshot SCENE OUT.png [WxH]
#include "screens/snapshot/snapshot.h"

int main(int argc, char** argv) { return runSnapshot(argc, argv); }
