using System.Collections.Generic;
/**
由 Item.proto 文件生成 ...
author:kovar  2024.11.27
*/
 [System.Serializable]
 public class Item {
  public int id;
 }

