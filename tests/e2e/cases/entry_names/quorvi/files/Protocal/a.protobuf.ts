/**
由 a.protobuf.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Buf{
  public x:number;
 }

}
