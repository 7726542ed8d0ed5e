// quorvi: TypeScript declarations for every schema in ./Protol.
#include "pipeline/platform.h"
#include "to_ts/ts.h"

int main(int, char** argv) {
  pipeline::platform::KeepProgramName(argv[0]);
  to_ts::PbToTsMain driver;
  bool ok = driver.Start("./Protol");
  return ok ? 0 : 1;
}
