/**
由 x.proto.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Doubled{
  public x:number;
 }

}
