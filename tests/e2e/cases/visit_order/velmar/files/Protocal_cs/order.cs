using System.Collections.Generic;
/**
由 order.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace demo {
 public enum Kind {
  KIND_A = 0,
 }

 public enum Mode {
  MODE_A = 0,
  MODE_B = 1,
 }

 public enum Color {
  RED = 0,
 }

 [System.Serializable]
 public class Outer {
  public string label;
 }

 [System.Serializable]
 public class Inner {
  public int depth;
 }

 [System.Serializable]
 public class Outer {
  public long extra;
 }

 [System.Serializable]
 public class Last {
  public bool done;
 }

}
