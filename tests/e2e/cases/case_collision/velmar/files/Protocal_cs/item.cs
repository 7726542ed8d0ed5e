using System.Collections.Generic;
/**
由 item.proto 文件生成 ...
author:kovar  2024.11.27
*/
 [System.Serializable]
 public class item {
  public int id;
 }

