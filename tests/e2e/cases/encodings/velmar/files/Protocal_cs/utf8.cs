using System.Collections.Generic;
/**
由 utf8.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace game {
 [System.Serializable]
 public class Item {
  public int id;
  public string name;
 }

}
