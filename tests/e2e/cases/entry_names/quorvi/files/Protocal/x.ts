/**
由 x.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Single{
  public x:number;
 }

}
