/**
由 .proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Nameless{
  public x:number;
 }

}
