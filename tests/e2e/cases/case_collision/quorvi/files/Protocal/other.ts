/**
由 other.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Other{
  public id:number;
 }

}
