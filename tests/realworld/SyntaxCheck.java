// Runs only javac's parser over the .java files below the folders given on the
// command line and prints every error it reports, one per line:
//   <path>:<line>: <diagnostic code>: <message>
// Names are never resolved, so a type that another schema declares is no error
// here; duplicate classes are not looked for either.
import com.sun.source.util.JavacTask;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.stream.Stream;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class SyntaxCheck {
  public static void main(String[] args) throws IOException {
    List<Path> files = new ArrayList<>();
    for (String arg : args) {
      try (Stream<Path> found = Files.walk(Paths.get(arg))) {
        found.filter(p -> p.toString().endsWith(".java")).sorted().forEach(files::add);
      }
    }
    JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
    if (javac == null) {
      System.out.println("no Java compiler in this runtime");
      System.exit(2);
    }
    DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
    try (StandardJavaFileManager fm =
        javac.getStandardFileManager(diagnostics, Locale.ROOT, StandardCharsets.UTF_8)) {
      JavacTask task = (JavacTask) javac.getTask(null, fm, diagnostics,
          List.of("-proc:none", "-Xmaxerrs", "1000000"), null, fm.getJavaFileObjectsFromPaths(files));
      task.parse();
    }
    int errors = 0;
    for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics()) {
      if (d.getKind() != Diagnostic.Kind.ERROR) continue;
      ++errors;
      String source = d.getSource() == null ? "-" : d.getSource().getName();
      System.out.println(source + ":" + d.getLineNumber() + ": " + d.getCode() + ": "
          + d.getMessage(Locale.ROOT).replace('\n', ' '));
    }
    System.out.println("parsed " + files.size() + " files, " + errors + " errors");
  }
}
