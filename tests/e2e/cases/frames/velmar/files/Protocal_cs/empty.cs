using System.Collections.Generic;
/**
由 empty.proto 文件生成 ...
author:kovar  2024.11.27
*/
