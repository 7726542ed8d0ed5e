using System.Collections.Generic;
/**
由 no_package.proto 文件生成 ...
author:kovar  2024.11.27
*/
 //[ Line ends that end a C# comment: CR  NEL  LS  PS  kept out]
 public enum Level {
  LOW = 0,
  HIGH = 1,
 }

 [System.Serializable]
 public class Row {
  public Level level;
  public List<Level> history;
 }

