using System.Collections.Generic;
/**
由 win.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace crlf {
 //[ first line   second]
 public enum Mode {
  ON = 1,
 }

 //[ block    text ]
 public enum Other {
  X = 0,
 }

}
