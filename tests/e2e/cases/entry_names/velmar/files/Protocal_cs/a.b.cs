using System.Collections.Generic;
/**
由 a.b.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace names {
 [System.Serializable]
 public class Dotted {
  public int x;
 }

}
