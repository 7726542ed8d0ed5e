using System.Collections.Generic;
/**
由 x.proto.proto 文件生成 ...
author:kovar  2024.11.27
*/
 [System.Serializable]
 public class Doubled {
  public int x;
 }

