/**
由 only_package.proto 文件生成 ...
author:kovar 
*/
export namespace a.b.c {
}
