// velmar: C# declarations for every schema in ./Protol.
#include "pipeline/host.h"
#include "pipeline/usage.h"
#include "platform/platform.h"
#include "to_cs/cs.h"

int main(int argc, char** argv) {
  if (pipeline::AnswerQuestions(argc, argv, pipeline::RowOf<to_cs::Cs>())) return 0;
  // The files are the job: a console whose reader goes away does not end it.
  platform::IgnoreBrokenPipe();
  pipeline::PlatformSystem system(argv[0]);
  pipeline::Host host(system);
  to_cs::PbToCsMain driver;
  bool ok = driver.Start("./Protol", host);
  return ok ? 0 : 1;
}
