/**
由 b.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class B{
  public y:number;
 }

}
