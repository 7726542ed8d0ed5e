package second.inner
/**
由 two_packages.proto 文件生成 ...
author:kovar  2024.11.27
*/
