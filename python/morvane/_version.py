"""The version of the package and of the library it binds.

The one place it is written: the project's CMakeLists.txt and the
package's build read it from here.
"""

__version__ = "0.1.0"
