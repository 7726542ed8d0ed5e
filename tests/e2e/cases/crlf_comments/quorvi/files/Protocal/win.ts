/**
由 win.proto 文件生成 ...
author:kovar 
*/
export namespace crlf {
 export enum  Mode {
  ON = 1,
 }

 export enum  Other {
  X = 0,
 }

}
