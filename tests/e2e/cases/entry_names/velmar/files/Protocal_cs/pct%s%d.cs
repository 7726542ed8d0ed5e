using System.Collections.Generic;
/**
由 pct%s%d.proto 文件生成 ...
author:kovar  2024.11.27
*/
 [System.Serializable]
 public class Percent {
  public string s;
 }

