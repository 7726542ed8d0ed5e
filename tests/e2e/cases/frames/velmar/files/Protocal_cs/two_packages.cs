using System.Collections.Generic;
/**
由 two_packages.proto 文件生成 ...
author:kovar  2024.11.27
*/
namespace second.inner {
}
