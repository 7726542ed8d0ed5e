/**
由 pct%s%d.proto 文件生成 ...
author:kovar 
*/
export namespace  {
 export class Percent{
  public s:string;
 }

}
