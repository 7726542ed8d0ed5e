using System.Collections.Generic;
/**
由 types.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace game.data {
 [System.Serializable]
 public class Plain {
  public game.data.@event last_part;
  public List<game.data.Plain> plain_list;
  public global::game.data.Plain rooted;
  public List<global::game.data.@event> rooted_list;
  public game.@params.Plain middle_part;
  public List<global::game.@params.Plain> rooted_middle;
  public Dictionary<string, global::game.data.Plain> rooted_by_name;
  public Dictionary<int, game.@object.Row> middle_by_number;
  public Plain.Inner nested;
  public global::Top top;
 }

}
