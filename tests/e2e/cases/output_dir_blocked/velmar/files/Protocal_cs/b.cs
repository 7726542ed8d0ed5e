using System.Collections.Generic;
/**
由 b.proto 文件生成 ...
author:kovar  2024.11.27
*/
 [System.Serializable]
 public class B {
  public int y;
 }

