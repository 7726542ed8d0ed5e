/**
由 empty.proto 文件生成 ...
author:kovar 
*/
export namespace  {
}
