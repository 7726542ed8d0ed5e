// quorvi: TypeScript declarations for every schema in ./Protol.
#include "pipeline/console.h"
#include "to_ts/ts.h"

int main() {
  to_ts::PbToTsMain driver;
  bool ok = driver.Start("./Protol");
  pipeline::Out().Flush();
  return ok ? 0 : 1;
}
