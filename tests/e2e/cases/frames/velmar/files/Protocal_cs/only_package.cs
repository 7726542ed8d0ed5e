using System.Collections.Generic;
/**
由 only_package.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace a.b.c {
}
