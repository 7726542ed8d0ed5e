// tarnel: Java declarations for every schema in ./Protol.
#include "pipeline/platform.h"
#include "to_java/java.h"

int main(int, char** argv) {
  pipeline::platform::KeepProgramName(argv[0]);
  to_java::PbToJavaMain driver;
  bool ok = driver.Start("./Protol");
  return ok ? 0 : 1;
}
