// Tests see the frame wired to the page modules as the studio window wires it, and the page's error reports going
// to the core's log through the client, as the entry page connects them.
import '../../src/modules/App/providers';
import { setErrorLog } from '../../src/boot/reporter';
import { errlogClear, errlogRead, errlogWrite } from '../../src/frame/core/errlog';

setErrorLog({ write: errlogWrite, read: errlogRead, clear: errlogClear });
