/**
由 two_packages.proto 文件生成 ...
author:kovar 
*/
export namespace second.inner {
}
