# Writes the service worker with the hash of the bundle it keeps, so every build that changes
# a file the page loads gets a cache of its own. Run after the link: cmake -DPAGE=... -DSOURCE=... -P
set(files index.html dialbrawl.js dialbrawl.wasm dialbrawl.data manifest.webmanifest
  icons/icon-180.png icons/icon-192.png icons/icon-512.png)
set(hashes "")
foreach(f ${files})
  file(SHA256 ${PAGE}/${f} h)
  string(APPEND hashes "${f} ${h}\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${SOURCE} worker)
string(REPLACE "@DIALBRAWL_BUNDLE_VERSION@" ${version} worker "${worker}")
file(WRITE ${PAGE}/sw.js "${worker}")
