using System.Collections.Generic;
/**
由 shop.proto 文件生成 ...
author:kovar  2024.11.27
*/
 [System.Serializable]
 public class Order {
  public int id;
  public string note;
 }

