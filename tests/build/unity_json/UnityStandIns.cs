// The few calls of Unity that the README's editor script makes, standing in
// for Unity's own under Mono: the project's Assets folder is the working
// folder, and the log is standard output.
namespace UnityEngine {
  public static class Application {
    public static string dataPath = System.IO.Path.Combine(System.Environment.CurrentDirectory, "Assets");
  }
  public static class Debug {
    public static void Log(object message) { System.Console.Write(message); }
  }
}

namespace UnityEditor {
  [System.AttributeUsage(System.AttributeTargets.Method)]
  public sealed class MenuItem : System.Attribute {
    public MenuItem(string path) { Path = path; }
    public string Path { get; private set; }
  }
  public static class AssetDatabase {
    public static void Refresh() {}
  }
}

// Runs the menu item, as Unity -executeMethod Velmar.Generate does.
public static class RunMenuItem {
  public static int Main() {
    try {
      Velmar.Generate();
      return 0;
    } catch (System.Exception e) {
      System.Console.WriteLine(e.Message);
      return 1;
    }
  }
}
