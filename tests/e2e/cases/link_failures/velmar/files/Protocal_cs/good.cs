using System.Collections.Generic;
/**
由 good.proto 文件生成 ...
author:kovar  2024.11.27
*/
 [System.Serializable]
 public class Good {
  public int id;
 }

